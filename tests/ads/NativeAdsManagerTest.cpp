/*
 * Drives a native ad panel through a fake ad SDK and checks what the panel shows, hides and
 * registers with the ad. PanelFixture starts a scene with one panel and keeps the loader that the
 * start-up request built; a test then raises loaded or failed events on that loader and runs
 * frames. The frame counts matter, because a raised event is handled in the next frame and the
 * assets are copied in the one after. Results are read back from the scene objects, the fake ad's
 * list of registrations and the captured log.
 */
#include "ads/NativeAdsManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "AdsTestSupport.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Texture.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/TextMeshLabel.h"

namespace {

using adtest::AdsFixture;
using adtest::FakeNativeAd;

// The managers with one panel, whose root starts hidden as the app's scene has it.
const std::string kPanelScene = [] {
    // The edits work on a copy of the shared scene text. Both anchors have to occur in it exactly
    // as spelled here: if find misses, it returns npos and replace throws std::out_of_range while
    // this constant is being initialized.
    std::string scene = adtest::kAdsScene;
    const std::string plain = R"({"type": "AdsManager"})";
    scene.replace(scene.find(plain), plain.size(),
                  R"({"type": "AdsManager", "nativeAdsManagers": ["Panel"]})");
    const std::string last = R"({"name": "Tavir", "components": [{"type": "TavirAdsManager"}]})";
    // The anchor is written back in front of a comma and the new object, so the list stays valid
    // JSON and the panel follows the Tavir object directly.
    scene.replace(scene.find(last), last.size(), last + R"(,
  {"name": "Panel", "components": [{"type": "NativeAdsManager",
     "nativeAdPanel": "Panel/Root", "appIcon": "Panel/Root/Icon", "headlines": "Panel/Root/Headline",
     "starRating": "Panel/Root/Rating", "store": "Panel/Root/Store", "bodyText": "Panel/Root/Body",
     "bigImage": "Panel/Root/BigImage", "buttonText": "Panel/Root/ButtonText",
     "buttonBack": "Panel/Root/ButtonBack", "coloredStarsRoot": "Panel/Root/Rating/Stars"}],
   "children": [{"name": "Root", "active": false, "children": [
     {"name": "Icon", "components": [{"type": "RawImage"}]},
     {"name": "Headline", "components": [{"type": "TextMeshLabel"}]},
     {"name": "Rating", "children": [{"name": "Stars", "components": [
        {"type": "Image", "fillAmount": 1}]}]},
     {"name": "Store", "components": [{"type": "TextMeshLabel"}]},
     {"name": "Body", "components": [{"type": "TextMeshLabel"}]},
     {"name": "BigImage", "components": [{"type": "RawImage"}]},
     {"name": "ButtonBack", "components": [{"type": "Image"}]},
     {"name": "ButtonText", "components": [{"type": "TextMeshLabel"}]}]}]})");
    return scene;
}();

// The children of the root whose own active flag Hidden() reads. Rating/Stars is not among them,
// since the tests check its fill amount instead. A new element has to be added here as well as to
// the scene, or hiding it goes unnoticed.
const std::vector<std::string> kElements = {"Icon", "Headline", "Rating",     "Store",
                                            "Body", "BigImage", "ButtonBack", "ButtonText"};

// An ad that lacks nothing, so a test removes just the asset it is about. Each call builds a new
// ad, and changes to one do not reach another.
std::shared_ptr<FakeNativeAd> FullAd() {
    auto ad = std::make_shared<FakeNativeAd>();
    ad->icon = std::make_shared<render::Texture>(64, 64, "icon");
    ad->headline = "Headline text";
    ad->store = "Store name";
    ad->body = "Body text";
    ad->rating = 4.5;
    // Two images, so a test can tell that the panel takes the first.
    ad->images = {std::make_shared<render::Texture>(320, 180, "big"),
                  std::make_shared<render::Texture>(320, 180, "second")};
    ad->callToAction = "Install";
    return ad;
}

// Starts the scene and stands in for the SDK's side of one load. The constructor throws when the
// loader count is wrong because the fatal gtest assertions cannot be used in a constructor, and
// reading loaders[0] from an empty list would be undefined.
class PanelFixture : public AdsFixture {
public:
    PanelFixture() {
        Start(kPanelScene);
        if (admobSdk->loaders.size() != 1)
            throw std::runtime_error("the start-up step should ask the panel for an ad");
        loader = admobSdk->loaders[0];
    }
    // An empty name gives the root itself. The result of Find is dereferenced unchecked, so the
    // name must exist in the scene.
    engine::GameObject& At(const std::string& name) {
        return *engine.GetScene().Find(name.empty() ? "Panel/Root" : "Panel/Root/" + name);
    }
    std::string Label(const std::string& name) {
        return At(name).GetComponent<ui::TextMeshLabel>()->GetText();
    }
    // Reads each element's own flag and not its parents', so an element under the inactive root
    // does not count as hidden.
    std::set<std::string> Hidden() {
        std::set<std::string> hidden;
        for (auto& name : kElements) {
            if (!At(name).IsActiveSelf())
                hidden.insert(name);
        }
        return hidden;
    }
    NativeAdsManager& Panel() {
        return *engine.GetScene().Find("Panel")->GetComponent<NativeAdsManager>();
    }
    // The handler's work runs in the next frame; the panel is filled in the frame after.
    void Deliver(std::shared_ptr<FakeNativeAd> ad) {
        admobSdk->Raise([&] { loader->OnUnifiedNativeAdLoaded.Invoke(ad); });
        RunFrames(2);
    }
    // One frame is enough here, because a failure has no assets to copy in a second one.
    void Fail() {
        admobSdk->Raise([&] { loader->OnAdFailedToLoad.Invoke({"no fill"}); });
        RunFrames(1);
    }

    // The loader that Deliver and Fail raise events on. After another request a test has to point
    // it at the newer loader itself.
    std::shared_ptr<adtest::FakeLoader> loader;
};

TEST(NativeAdsManager, TheRequestUsesTheNativeAdUnitOfTheKeys) {
    PanelFixture f;
    EXPECT_EQ(f.loader->adUnit, "native-1");
    EXPECT_EQ(f.loader->loads, 1);
    EXPECT_FALSE(f.At("").IsActiveSelf());
    EXPECT_FALSE(f.Panel().NativeAdPanelReady());
}

// What each ad lacks is hidden; a missing rating also hides the store name.
TEST(NativeAdsManager, FillsThePanelAndHidesWhatTheAdLacks) {
    // A NaN makes every ordered comparison false, so this case checks the rating test apart from
    // the plain -1.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One way of thinning out the full ad, with the elements that must then be hidden and the
    // registrations the ad must have received.
    struct Case {
        const char* name;
        std::function<void(FakeNativeAd&)> change;
        std::set<std::string> hidden;
        std::vector<std::string> registered;
    };
    // Vectors compare in order, so this also fixes the order of registration. The store stays in
    // the list even when a missing rating hides its label: registering depends on the store text,
    // hiding on the rating as well.
    const std::vector<std::string> all = {"Icon:Icon", "Headline:Headline", "Store:Store",
                                          "Body:Body", "CallToAction:ButtonText"};
    const std::vector<Case> cases = {
        {"every asset", [](FakeNativeAd&) {}, {}, all},
        {"no icon",
         [](FakeNativeAd& a) { a.icon = nullptr; },
         {"Icon"},
         {"Headline:Headline", "Store:Store", "Body:Body", "CallToAction:ButtonText"}},
        {"no headline",
         [](FakeNativeAd& a) { a.headline.reset(); },
         {"Headline"},
         {"Icon:Icon", "Store:Store", "Body:Body", "CallToAction:ButtonText"}},
        {"no body",
         [](FakeNativeAd& a) { a.body.reset(); },
         {"Body"},
         {"Icon:Icon", "Headline:Headline", "Store:Store", "CallToAction:ButtonText"}},
        {"no rating", [](FakeNativeAd& a) { a.rating = -1; }, {"Rating", "Store"}, all},
        {"a rating that is not a number",
         [=](FakeNativeAd& a) { a.rating = nan; },
         {"Rating", "Store"},
         all},
        {"no store but a rating",
         [](FakeNativeAd& a) { a.store.reset(); },
         {"Store"},
         {"Icon:Icon", "Headline:Headline", "Body:Body", "CallToAction:ButtonText"}},
        {"an empty image list", [](FakeNativeAd& a) { a.images.clear(); }, {"BigImage"}, all},
        {"no call to action",
         [](FakeNativeAd& a) { a.callToAction.reset(); },
         {"ButtonText", "ButtonBack"},
         {"Icon:Icon", "Headline:Headline", "Store:Store", "Body:Body"}},
    };
    // A new fixture for each case keeps elements hidden by one ad from counting in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        auto ad = FullAd();
        c.change(*ad);
        f.Deliver(ad);
        EXPECT_TRUE(f.At("").IsActiveSelf());
        EXPECT_TRUE(f.Panel().NativeAdPanelReady());
        EXPECT_EQ(f.Hidden(), c.hidden);
        EXPECT_EQ(ad->registered, c.registered);
        // The messages for refused registrations start with this word, and here the ad accepts
        // them all.
        EXPECT_EQ(f.CountStartingWith("Register"), 0);
    }
}

// Splits Deliver into its two frames. After the first the root is active but the labels are still
// empty and nothing is registered; after the second the texts, textures and star fill are in
// place.
TEST(NativeAdsManager, ShowsThePanelAtOnceAndCopiesTheAssetsInTheNextFrame) {
    PanelFixture f;
    auto ad = FullAd();
    f.admobSdk->Raise([&] { f.loader->OnUnifiedNativeAdLoaded.Invoke(ad); });
    f.RunFrames(1);
    EXPECT_TRUE(f.At("").IsActiveSelf());
    EXPECT_EQ(f.Label("Headline"), "");
    EXPECT_TRUE(ad->registered.empty());
    f.RunFrames(1);
    EXPECT_EQ(f.Label("Headline"), "Headline text");
    EXPECT_EQ(f.Label("Store"), "Store name");
    EXPECT_EQ(f.Label("Body"), "Body text");
    EXPECT_EQ(f.Label("ButtonText"), "Install");
    EXPECT_EQ(f.At("Icon").GetComponent<ui::RawImage>()->GetTexture(), ad->icon);
    EXPECT_EQ(f.At("BigImage").GetComponent<ui::RawImage>()->GetTexture(), ad->images[0]);
    // The fill is the rating as a share of five stars: 4.5 / 5 = 0.9.
    EXPECT_FLOAT_EQ(f.At("Rating/Stars").GetComponent<ui::Image>()->FillAmount(), 0.9f);
}

// The fake still records and answers false for each registration. The panel must log one line for
// each of the five and keep the elements visible.
TEST(NativeAdsManager, ARefusedRegistrationIsLoggedAndTheContentStays) {
    PanelFixture f;
    auto ad = FullAd();
    ad->accepts = false;
    f.Deliver(ad);
    for (const char* line :
         {"RegisterIconImageGameObject Unsuccessfull",
          "RegisterHeadlineTextGameObject Unsuccessfull", "RegisterStoreGameObject Unsuccessfull",
          "RegisterBodyTextGameObject Unsuccessfull",
          "RegisterCallToActionGameObject Unsuccessfull"})
        EXPECT_EQ(f.Count(line), 1) << line;
    EXPECT_TRUE(f.Hidden().empty());
}

TEST(NativeAdsManager, AFailedLoadHidesThePanelOnlyAfterAnAd) {
    PanelFixture f;
    f.Fail();
    EXPECT_FALSE(f.At("").IsActiveSelf());
    EXPECT_FALSE(f.Panel().NativeAdPanelReady());
    // Activated by hand, because the root starts hidden and a failure that hid it would otherwise
    // leave no trace.
    f.At("").SetActive(true);
    f.Fail();
    EXPECT_TRUE(f.At("").IsActiveSelf()) << "before any ad the panel keeps its state";
    // Hidden again so that the next check proves the ad itself activates the root.
    f.At("").SetActive(false);

    f.Deliver(FullAd());
    EXPECT_TRUE(f.At("").IsActiveSelf());
    f.Fail();
    EXPECT_FALSE(f.At("").IsActiveSelf());
    EXPECT_FALSE(f.Panel().NativeAdPanelReady());
    // The failure also took back the panel's readiness, so a request to enable it must leave the
    // root hidden.
    f.Panel().EnableDisableNativeAd(true);
    EXPECT_FALSE(f.At("").IsActiveSelf()) << "nothing until another ad arrives";
}

// Checks that filling the panel sets elements active as well as inactive. The sparse ad hides five
// elements; the later one lacks just its images, so those five must return and BigImage alone must
// be hidden.
TEST(NativeAdsManager, ALaterAdBringsBackWhatAnEarlierOneLacked) {
    PanelFixture f;
    auto sparse = FullAd();
    sparse->icon = nullptr;
    sparse->rating = -1;
    sparse->callToAction.reset();
    f.Deliver(sparse);
    EXPECT_EQ(f.Hidden(),
              (std::set<std::string>{"Icon", "Rating", "Store", "ButtonText", "ButtonBack"}));

    f.Panel().RequestNativeAd();
    // Fatal on a wrong count, since loaders[1] is read further down.
    ASSERT_EQ(f.admobSdk->loaders.size(), 2u);
    f.admobSdk->Raise([&] { f.loader->OnUnifiedNativeAdLoaded.Invoke(FullAd()); });
    f.RunFrames(1);
    EXPECT_EQ(f.Hidden().size(), 5u) << "the replaced loader is no longer heard";

    // Deliver raises on this member, so it has to move to the loader of the second request.
    f.loader = f.admobSdk->loaders[1];
    auto noImage = FullAd();
    noImage->images.clear();
    f.Deliver(noImage);
    EXPECT_EQ(f.Hidden(), std::set<std::string>{"BigImage"});
}

}  // namespace
