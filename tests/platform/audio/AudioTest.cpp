/*
 * Builds small WAV files on disk and checks sound at two levels: one-shot playback through a
 * scene's audio sources, and the SDL device's loading, converting and mixing. The first group
 * shares a fixture that points the process-wide resource and audio settings at a temporary folder
 * and a recording device, and undoes this after each test. Its sounds age only as the engine runs
 * fixed frames, so those results don't depend on the machine's speed. The SDL tests open their own
 * silent device or call its WAV functions directly, and wait on real time by polling.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <thread>

#include "backends/sdl/SdlAudioDevice.h"
#include "backends/sdl/SilentAudioDevice.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/RecordingAudioDevice.h"
#include "platform/engine/Engine.h"
#include "platform/storage/TempDir.h"
#include "platform/ui/Resources.h"

namespace {

using audio::Audio;
using audio::AudioSource;

// A PCM WAV of `seconds` of a quiet square wave; 8-bit samples are unsigned, wider ones signed.
void WriteWav(const std::string& path, float seconds, std::uint32_t rate = 22050,
              std::uint16_t bits = 16, std::uint16_t channels = 1) {
    // The product is cut to whole frames, so a file may be a fraction of a frame short: 0.01 s at
    // 22050 Hz gives 220 frames, or 440 bytes of 16-bit mono.
    const auto frames = static_cast<std::uint32_t>(seconds * static_cast<float>(rate));
    const std::uint32_t frameBytes = channels * bits / 8u;
    std::ofstream out(path, std::ios::binary);
    // Numbers are written in the machine's own byte order, and WAV wants little-endian, so these
    // helpers rely on a little-endian host.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 36 bytes of remaining header plus the samples. The
    // samples therefore start at byte 44, with their length at byte 40.
    u32(36 + frames * frameBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * frameBytes);
    u16(static_cast<std::uint16_t>(frameBytes));
    u16(bits);
    out.write("data", 4);
    u32(frames * frameBytes);
    std::string frame(frameBytes, '\0'), low(frameBytes, '\0');
    for (std::uint32_t c = 0; c < channels; ++c) {
        // +/- 1/16 of full scale: the top byte of each sample (the only one for 8 bits).
        const std::size_t top = (c + 1) * bits / 8u - 1;
        // 8-bit silence is 0x80, so 0x88 and 0x78 lie 8 of 128 steps either side of it. For 16
        // bits the low byte stays 0, giving 0x0800 and 0xF800, which are +2048 and -2048 of 32768.
        frame[top] = static_cast<char>(bits == 8 ? 0x88 : 0x08);
        low[top] = static_cast<char>(bits == 8 ? 0x78 : 0xF8);
    }
    // The level flips every 50 frames, so a full wave takes 100 frames: about 220 Hz at the
    // default rate.
    for (std::uint32_t i = 0; i < frames; ++i)
        out.write((i / 50) % 2 ? frame.data() : low.data(), frameBytes);
}

// Member order matters: the device's clock reads the engine, so the engine is built before the
// device and destroyed after it, and the folder outlives both.
struct Sound : ::testing::Test {
    Sound() : engine(std::make_unique<engine::FixedStepClock>(0.05)) {
        // Whatever an earlier test left in the shared resources, such as its errors, is dropped
        // before the new folder is set.
        ui::Resources::Clear();
        ui::Resources::SetAssetsDir(dir.Path().string());
        WriteWav((dir / "click.wav").string(), 0.25f);
        Audio::SetDevice(&device);
    }
    ~Sound() override {
        // The scene's sources go while the device is still set. The device is then unset before it
        // is destroyed as a member, or Audio would keep a dangling pointer.
        engine.GetScene().Clear();
        Audio::SetDevice(nullptr);
        ui::Resources::Clear();
        ui::Resources::SetAssetsDir({});
    }
    // The scene owns the object, so the reference holds only until the scene is cleared.
    AudioSource& Source() {
        auto& object = engine.GetScene().CreateObject("Sounds");
        return *object.AddComponent<AudioSource>();
    }

    storage_test::TempDir dir;
    engine::Engine engine;
    audio::RecordingAudioDevice device{[this] { return engine.Time(); }, 0.22f};
};

TEST_F(Sound, OneShotsOverlapInsteadOfCuttingEachOtherOff) {
    auto& source = Source();
    source.PlayOneShot("click.wav");
    engine.RunFrame();
    source.PlayOneShot("click.wav");
    EXPECT_EQ(device.PlayCount(), 2);
    EXPECT_EQ(device.PlayingCount(), 2) << "the first is still playing when the second starts";
    // The second sound is then four frames old, 0.20 s, and still playing; the two frames after
    // that take it to 0.30 s, past its end.
    for (int i = 0; i < 4; ++i)
        engine.RunFrame();  // 0.25 s: the first has ended
    EXPECT_EQ(device.PlayingCount(), 1);
    for (int i = 0; i < 2; ++i)
        engine.RunFrame();
    EXPECT_EQ(device.PlayingCount(), 0);
}

TEST_F(Sound, MutedOrInactiveSourcesPlayNothingAndVolumeScales) {
    auto& source = Source();
    source.SetVolume(0.5f);
    source.PlayOneShot("click.wav", 0.5f);
    ASSERT_EQ(device.PlayCount(), 1);
    // The source's volume and the one-shot's are multiplied: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(device.Plays()[0].volume, 0.25f);
    source.SetMuted(true);
    source.PlayOneShot("click.wav");
    // Muting is undone first, so that the next one-shot can be silenced only by the inactive
    // object.
    source.SetMuted(false);
    source.GetGameObject().SetActive(false);
    source.PlayOneShot("click.wav");
    EXPECT_EQ(device.PlayCount(), 1);
}

TEST_F(Sound, AMissingClipIsAnAssetErrorNamingTheFileAndPlaysNothing) {
    auto& source = Source();
    source.PlayOneShot("sounds/none.wav");
    // The second try shows that a clip already known to be missing adds no further error.
    source.PlayOneShot("sounds/none.wav");
    EXPECT_EQ(device.PlayCount(), 0);
    ASSERT_EQ(ui::Resources::Errors().size(), 1u) << "reported once";
    EXPECT_NE(ui::Resources::Errors()[0].find("sounds/none.wav"), std::string::npos)
        << ui::Resources::Errors()[0];
}

TEST(SdlSound, TheSilentDriverPlaysOverlappingClipsWithoutErrors) {
    storage_test::TempDir dir;
    WriteWav((dir / "click.wav").string(), 0.5f);
    std::string error;
    auto device = sdl::SdlAudioDevice::Open(true, error);
    ASSERT_NE(device, nullptr) << error;
    EXPECT_EQ(device->DriverName(), "dummy");
    auto clip = device->LoadClip((dir / "click.wav").string(), error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_NEAR(clip->Length(), 0.5f, 0.01f);
    // Starting all twenty takes far less than the clip's 0.5 s, so none should end before the
    // count is read.
    for (int i = 0; i < 20; ++i)
        device->PlayOneShot(*clip, 1);
    EXPECT_EQ(device->PlayingCount(), 20) << "more one-shots than the first channels, all at once";
    EXPECT_EQ(device->LoadClip((dir / "none.wav").string(), error), nullptr);
    EXPECT_NE(error.find("none.wav"), std::string::npos);
    // The file exists but has no RIFF header, so this takes the path where reading succeeds and
    // parsing fails.
    std::ofstream((dir / "bad.wav").string()) << "not a sound";
    EXPECT_EQ(device->LoadClip((dir / "bad.wav").string(), error), nullptr);
    EXPECT_NE(error.find("bad.wav"), std::string::npos);
}

// Linux gives this in KiB, as the highest value the process has ever reached. It never falls, so a
// difference of two readings shows only growth beyond every earlier peak.
long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A long sound at a low rate grows hundreds of times over on its way to the device's rate, so
// its length is checked before anything is made for it. Both devices refuse alike.
TEST(SdlSound, AClipOverItsLengthIsRefusedNamingTheFileBeforeItTakesMemory) {
    storage_test::TempDir dir;
    std::string error;
    auto device = sdl::SdlAudioDevice::Open(true, error);
    ASSERT_NE(device, nullptr) << error;
    sdl::SilentAudioDevice silent;
    struct Case {
        const char* file;
        float seconds;
        std::uint32_t rate;
        std::uint16_t bits, channels;
        bool loads;
    };
    // The lengths lie just either side of the 10-second limit, and the middle case is small on
    // disk but long, so a check of file size alone would let it through.
    for (const Case& c : {Case{"over.wav", 10.1f, 48000, 16, 2, false},
                          // 300 KB: 310 MiB once converted
                          Case{"long_1khz.wav", 300, 1000, 8, 1, false},
                          Case{"under.wav", 9.9f, 22050, 16, 2, true}}) {
        const std::string path = (dir / c.file).string();
        WriteWav(path, c.seconds, c.rate, c.bits, c.channels);
        for (audio::AudioDevice* loader : {static_cast<audio::AudioDevice*>(device.get()),
                                           static_cast<audio::AudioDevice*>(&silent)}) {
            SCOPED_TRACE(std::string(c.file) + (loader == &silent ? " silent" : " sdl"));
            // Cleared so that a message left by the previous loader can't satisfy the checks
            // below.
            error.clear();
            // Read after the file is written, so that writing it doesn't count towards the growth.
            const long before = PeakResidentKiB();
            auto clip = loader->LoadClip(path, error);
            if (c.loads) {
                ASSERT_NE(clip, nullptr) << error;
                EXPECT_NEAR(clip->Length(), c.seconds, 0.01f);
            } else {
                // Under a sanitizer's shadow memory too; the peak only rises, so loads go last.
                EXPECT_LT(PeakResidentKiB() - before, 32 * 1024) << "KiB more at the peak";
                EXPECT_FALSE(clip);
                EXPECT_NE(error.find(path), std::string::npos) << error;
                EXPECT_NE(error.find("over 10 seconds long"), std::string::npos) << error;
            }
        }
    }
}

// SDL would allocate a chunk's declared length before finding the file shorter.
TEST(SdlSound, AWavFileWithAChunkPastItsEndIsRefused) {
    storage_test::TempDir dir;
    const std::string path = (dir / "short.wav").string();
    WriteWav(path, 0.01f);
    std::ifstream in(path, std::ios::binary);
    std::vector<Uint8> file((std::istreambuf_iterator<char>(in)), {});
    SDL_AudioSpec spec{};
    Uint8* samples = nullptr;
    Uint32 bytes = 0;
    std::string error;
    // The untouched file must load first; this shows that the later refusal comes from the changed
    // length alone.
    ASSERT_TRUE(sdl::ReadWav(file, "short.wav", spec, samples, bytes, error)) << error;
    SDL_FreeWAV(samples);
    // Reset after freeing, so that the null check below proves the refused read handed back no
    // buffer.
    samples = nullptr;
    // The data chunk's length, at 40, now claims 2 GiB.
    file[40] = file[41] = file[42] = 0;
    // Little-endian bytes 00 00 00 80 make 0x80000000, against 440 bytes really present.
    file[43] = 0x80;
    EXPECT_FALSE(sdl::ReadWav(file, "short.wav", spec, samples, bytes, error));
    EXPECT_EQ(samples, nullptr);
    EXPECT_EQ(error,
              "Sound file 'short.wav' can't be loaded: a part of it runs past the end of the file");
}

// A device of many channels at a high rate makes even a short clip's conversion large: the
// working buffer is checked before it is made.
TEST(SdlSound, AConversionOverItsBufferLimitIsRefused) {
    SDL_AudioSpec in{};
    in.freq = 1000;
    in.format = AUDIO_U8;
    in.channels = 1;
    SDL_AudioSpec out{};
    out.freq = 192000;
    out.format = AUDIO_F32SYS;
    out.channels = 8;
    // 9000 frames become 9000 * 192 * 8 floats, 55,296,000 bytes, which is still under 64 MiB. The
    // refusal thus depends on the working buffer being larger than the finished samples.
    for (const auto& [frames, loads] : {std::pair{500u, true}, std::pair{9000u, false}}) {
        SCOPED_TRACE(frames);
        // One 8-bit channel makes a frame one byte, so the frame count is also the size in bytes.
        const std::vector<Uint8> wav(frames, 0x80);
        // Starts with one sample in it, so that finding it empty after a refusal shows it was
        // cleared.
        std::vector<float> samples{1.0f};
        std::string error;
        EXPECT_EQ(sdl::ConvertClip(in, wav.data(), frames, out, "big.wav", samples, error), loads);
        if (loads) {
            // The tolerance is what a single input frame turns into: 192 output frames of 8
            // channels.
            EXPECT_NEAR(static_cast<double>(samples.size()), frames * 192.0 * 8, 8 * 192);
        } else {
            EXPECT_TRUE(samples.empty());
            EXPECT_EQ(error,
                      "Sound file 'big.wav' can't be played: converting it takes over 64 MiB");
        }
    }
}

// Waits (up to a generous limit: the machine may be busy) until `done` holds.
template <class F>
bool Eventually(F done) {
    // Polls every 2 ms, so a state that holds only briefly can be missed; wait for states that
    // last once reached.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The device closes when quiet, so nothing wakes for it at rest, and the next one-shots bring it
// back and play whole, overlapping, even when they come while it is closing.
TEST(SdlSound, AQuietDeviceClosesAndOneShotsAfterwardsPlayWhole) {
    storage_test::TempDir dir;
    WriteWav((dir / "click.wav").string(), 0.03f);
    std::string error;
    auto device = sdl::SdlAudioDevice::Open(true, error, std::chrono::milliseconds(20));
    ASSERT_NE(device, nullptr) << error;
    auto clip = device->LoadClip((dir / "click.wav").string(), error);
    ASSERT_NE(clip, nullptr) << error;
    // Starting from a closed device makes the next one-shot reopen it.
    ASSERT_TRUE(Eventually([&] { return !device->IsDeviceOpen(); })) << "closed at rest";

    device->PlayOneShot(*clip, 1);
    ASSERT_TRUE(Eventually([&] { return device->PlayingCount() == 0; }));
    // The silent driver takes 44.1 kHz stereo as asked.
    const std::uint64_t clipSamples = device->MixedSampleCount();
    // About 0.03 s at 44100 Hz with two channels is some 2646 samples; the tolerance is one stereo
    // frame.
    EXPECT_NEAR(static_cast<double>(clipSamples), clip->Length() * 44100 * 2, 2);
    device->PlayOneShot(*clip, 1);
    device->PlayOneShot(*clip, 1);
    EXPECT_EQ(device->PlayingCount(), 2) << "overlapping";
    ASSERT_TRUE(Eventually([&] { return device->PlayingCount() == 0; }));
    ASSERT_TRUE(Eventually([&] { return !device->IsDeviceOpen(); })) << "closed again";

    // One-shots at uneven gaps around the quiet time: some land while the device closes.
    int played = 3;
    // The three one-shots above and these twelve make 15. The sample count runs on across closing
    // and reopening, so a single clip cut short or lost would break the exact total.
    for (int gap : {0, 5, 25, 18, 40, 22, 1, 30, 21, 60, 19, 24}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(gap));
        device->PlayOneShot(*clip, 0.5f);
        ++played;
    }
    ASSERT_TRUE(Eventually([&] { return device->PlayingCount() == 0; }));
    EXPECT_EQ(device->MixedSampleCount(), clipSamples * played) << "every one-shot played whole";
}

}  // namespace
