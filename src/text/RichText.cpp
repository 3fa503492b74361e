#include "text/RichText.h"

#include <re2/re2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/engine/Log.h"
#include "platform/ui/DefaultControls.h"
#include "platform/ui/Layout.h"
#include "platform/ui/SpriteFrameAnimator.h"
#include "platform/ui/TextGenerator.h"
#include "platform/ui/Utf8.h"

ENGINE_REGISTER_COMPONENT(RichText);

namespace {

// RE2 rather than std::regex: matching stays linear in the text, so a long or hostile text can
// neither overflow the stack nor take exponential time. Both are compiled once per process.
re2::RE2::Options PatternOptions() {
    re2::RE2::Options options;
    options.set_dot_nl(true);  // a dot also matches a line break
    return options;
}

// "White space" is Unicode white space, as the link name's definition means it; RE2's \s alone
// is ASCII only, hence the vertical tab, NEL and the separator category.
const re2::RE2& HrefPattern() {
    static const re2::RE2 pattern(R"(<a href=([^>\n\s\v\x{85}\p{Z}]+)>(.*?)(</a>))",
                                  PatternOptions());
    return pattern;
}

const re2::RE2& QuadPattern() {
    static const re2::RE2 pattern(R"(<quad name=(.+?) size=(\d*\.?\d+%?) width=(\d*\.?\d+%?)/>)",
                                  PatternOptions());
    return pattern;
}

// The output text is built here for every label: one buffer that keeps its capacity.
std::string s_TextBuilder;
// The label's text with bad UTF-8 replaced, when it needs replacing.
std::string s_Sanitized;
std::u32string s_Decoded;

// RE2 in UTF-8 mode never lets '.' match a malformed byte, so bad bytes become U+FFFD first,
// exactly as the generator will show them.
std::string_view Sanitized(const std::string& text) {
    if (ui::IsValidUtf8(text))
        return text;
    ui::DecodeUtf8(text, s_Decoded);
    s_Sanitized.clear();
    for (char32_t c : s_Decoded)
        ui::AppendUtf8(s_Sanitized, c);
    return s_Sanitized;
}

// Code points of valid UTF-8: every byte that doesn't continue a sequence starts one.
int CountCodePoints(std::string_view text) {
    int count = 0;
    for (char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// The next match of `pattern` at or after `from`. Every match begins with `lead`, so the search
// starts at its next occurrence: RE2 then looks back for the match's start over the match alone
// instead of over all the text before it, and each byte is still read a bounded number of times.
bool FindNext(const re2::RE2& pattern, std::string_view lead, std::string_view text, size_t from,
              std::string_view& match) {
    const size_t candidate = text.find(lead, from);
    if (candidate == std::string_view::npos)
        return false;
    const re2::StringPiece input(text.data(), text.size());
    re2::StringPiece found;
    if (!pattern.Match(input, candidate, text.size(), re2::RE2::UNANCHORED, &found, 1))
        return false;
    match = {found.data(), found.size()};
    return true;
}

// The groups of a link match "<a href=NAME>SHOWN</a>", read off the match: a name holds no '>',
// so the first '>' ends it, and the match ends with the closing tag. Asking RE2 for the groups
// would cost more than the search itself.
struct LinkGroups {
    std::string_view name;
    std::string_view shown;
};
LinkGroups SplitLink(std::string_view match) {
    constexpr size_t kOpen = sizeof("<a href=") - 1;
    const size_t close = match.find('>', kOpen);
    return {match.substr(kOpen, close - kOpen),
            match.substr(close + 1, match.size() - close - 1 - (sizeof("</a>") - 1))};
}

// The next inline-image tag at or after `from`: a tag the text generator lays out as one
// placeholder that the image pattern matches whole. Any other tag stays text, with no image
// over it. The generator's tag ends at its first '>' and holds no '<', so each byte is looked at
// a bounded number of times.
bool FindQuadTag(std::string_view text, size_t from, std::string_view& tag) {
    constexpr std::string_view kLead = "<quad name=";
    // A code point takes at most four bytes.
    constexpr size_t kMaxTagBytes = 4 * ui::TextGenerator::kMaxTagLength;
    std::u32string& decoded = s_Decoded;
    for (size_t at = text.find(kLead, from); at != std::string_view::npos;
         at = text.find(kLead, at + 1)) {
        const size_t close = text.find_first_of("<>", at + 1);
        if (close == std::string_view::npos || text[close] != '>' || close - at >= kMaxTagBytes)
            continue;
        const std::string_view candidate = text.substr(at, close + 1 - at);
        ui::DecodeUtf8(candidate, decoded);
        if (ui::TextGenerator::QuadPlaceholderLength(decoded) != decoded.size())
            continue;
        if (!re2::RE2::FullMatch(re2::StringPiece(candidate.data(), candidate.size()),
                                 QuadPattern()))
            continue;
        tag = candidate;
        return true;
    }
    return false;
}

// The groups of an image match "<quad name=NAME size=SIZE width=WIDTH/>". Neither number holds a
// space, so the last " width=" and the last " size=" before it delimit them; the name, matched
// lazily, is everything before.
struct QuadGroups {
    std::string_view name;
    std::string_view size;
};
QuadGroups SplitQuad(std::string_view match) {
    constexpr size_t kOpen = sizeof("<quad name=") - 1;
    const size_t width = match.rfind(" width=");
    const size_t size = match.rfind(" size=", width);
    return {match.substr(kOpen, size - kOpen),
            match.substr(size + sizeof(" size=") - 1, width - size - (sizeof(" size=") - 1))};
}

// Whatever the process's locale, and only when the whole size is a finite number.
bool ParseSize(std::string_view text, float& size) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, size);
    return error == std::errc() && stop == end && std::isfinite(size);
}

const render::Vertex kHiddenVertex{{0, 0, 0}, {0, 0, 0, 0}, {0, 0}};

const std::string* s_currentHref = nullptr;

}  // namespace

void RichText::HrefClickEvent::Invoke(const std::string& name) const {
    // A listener may raise another label's event; each sees its own name.
    const std::string* outer = s_currentHref;
    s_currentHref = &name;
    m_calls.Invoke();
    s_currentHref = outer;
    m_listeners.Invoke(name);
}

const std::string& RichText::HrefClickEvent::CurrentName() {
    static const std::string none;
    return s_currentHref ? *s_currentHref : none;
}

void RichText::SetVerticesDirty() {
    ui::Text::SetVerticesDirty();
    UpdateQuadImage();
}

const std::string& RichText::GetOutputText() {
    s_TextBuilder.clear();
    m_HrefInfos.clear();
    const std::string_view text = Sanitized(GetText());
    m_textLength = CountCodePoints(text);
    size_t cursor = 0;
    int length = 0;  // of the builder, in code points
    std::string_view match;
    while (FindNext(HrefPattern(), "<a href=", text, cursor, match)) {
        const size_t start = static_cast<size_t>(match.data() - text.data());
        const std::string_view before = text.substr(cursor, start - cursor);
        s_TextBuilder.append(before);
        s_TextBuilder.append("<color=blue>");
        length += CountCodePoints(before) + 12;
        const LinkGroups groups = SplitLink(match);
        const int shownLength = CountCodePoints(groups.shown);
        m_HrefInfos.push_back(
            {4 * length, 4 * (length + shownLength) - 1, std::string(groups.name), {}});
        s_TextBuilder.append(groups.shown);
        s_TextBuilder.append("</color>");
        length += shownLength + 8;
        cursor = start + match.size();
    }
    s_TextBuilder.append(text.substr(cursor));
    return s_TextBuilder;
}

void RichText::UpdateQuadImage() {
    m_OutputText.assign(GetOutputText());
    m_ImagesVertexIndex.clear();

    const std::string_view text = m_OutputText;
    size_t cursor = 0;
    size_t counted = 0;  // bytes whose code points `index` holds
    int index = 0;
    int tags = 0;
    int tagLength = 0;
    std::string_view match;
    while (SupportsRichText() && FindQuadTag(text, cursor, match)) {
        const size_t start = static_cast<size_t>(match.data() - text.data());
        cursor = start + match.size();
        index += CountCodePoints(text.substr(counted, start - counted));
        counted = start;

        // A tag that can't be processed stays in the text as it is, without an image, and is
        // counted as the characters it has.
        const QuadGroups groups = SplitQuad(match);
        const std::string_view name = groups.name;
        const size_t hash = name.find('#');
        float size = 0;
        if (hash == std::string_view::npos || !ParseSize(groups.size, size))
            continue;
        const size_t secondHash = name.find('#', hash + 1);
        const std::string atlasName(name.substr(0, hash));
        const std::string spriteName(name.substr(hash + 1, secondHash == std::string_view::npos
                                                               ? std::string_view::npos
                                                               : secondHash - hash - 1));

        tagLength += CountCodePoints(match);
        ++tags;
        m_ImagesVertexIndex.push_back(4 * index + 3);
        ui::Image& image = PoolImage(m_ImagesVertexIndex.size());
        image.GetGameObject().Rect().sizeDelta = {size, size};
        image.GetGameObject().SetActive(true);
        SetImageAnimationActive(image, atlasName, spriteName, spriteName.starts_with("gif"));
    }
    m_RealLength = m_textLength + m_EmojiCharSize * tags - tagLength;

    // A label whose first text has no tag must still hide the images the scene put under it,
    // or they are drawn over its text.
    if (tags == 0 && m_ImagesPool.empty())
        FillPool();
    for (size_t i = static_cast<size_t>(tags); i < m_ImagesPool.size(); ++i) {
        if (ui::Image* image = m_ImagesPool[i].Get())
            image->GetGameObject().SetActive(false);
    }
}

void RichText::FillPool() {
    // Depth first, the label's own object first: the hierarchy's order.
    std::vector<engine::GameObject*> stack{&GetGameObject()};
    while (!stack.empty()) {
        engine::GameObject* object = stack.back();
        stack.pop_back();
        for (ui::Image* image : object->GetComponents<ui::Image>())
            m_ImagesPool.emplace_back(image);
        const auto& children = object->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(it->get());
    }
}

ui::Image& RichText::PoolImage(size_t needed) {
    // Pruned at a pass's first image only: nothing is destroyed during a pass, and pruning at
    // every image would make a text with many images quadratic.
    if (needed == 1) {
        std::erase_if(m_ImagesPool,
                      [](const engine::Handle<ui::Image>& h) { return !h || h->IsDestroyed(); });
    }
    if (m_ImagesPool.empty())
        FillPool();
    if (m_ImagesPool.size() < needed) {
        ui::Image& created = ui::DefaultControls::CreateImage(GetGameObject());
        m_ImagesPool.emplace_back(&created);
    }
    return *m_ImagesPool[needed - 1];
}

void RichText::SetImageAnimationActive(ui::Image& image, const std::string& atlasname,
                                       const std::string& name, bool active) {
    if (!active) {
        if (auto* animator = image.GetGameObject().GetComponent<ui::SpriteFrameAnimator>())
            animator->SetEnabled(false);
        return;
    }
    // A frame task runs only on an active object.
    if (!GetGameObject().IsActiveInHierarchy())
        return;
    const std::string prefix = name.substr(0, name.find('_'));
    std::vector<std::string> frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back(prefix + "_" + std::to_string(i));
    StartTask(LoadSprite(engine::Handle<ui::Image>(&image), atlasname, std::move(frames)));
}

// No sprite can be found by atlas and frame name, so each frame is the sprite the image shows
// when that frame is gathered, one frame apart.
engine::Task RichText::LoadSprite(engine::Handle<ui::Image> image, std::string /*atlasname*/,
                                  std::vector<std::string> spritenames) {
    std::vector<ui::Sprite> frames(spritenames.size());
    for (size_t i = 0; i < spritenames.size(); ++i) {
        co_await engine::NextFrame{};
        ui::Image* current = image.Get();
        if (!current)
            co_return;
        frames[i] = current->GetSprite();
    }
    if (ui::Image* current = image.Get())
        ui::SpriteFrameAnimator::Start(*current, std::move(frames), 0.25f, false);
}

void RichText::OnPopulateMesh(render::Mesh& mesh) {
    PopulateTextMesh(mesh, m_OutputText);
    ColorLinks(mesh);
    PlaceImages(mesh);
    BuildBoxes(mesh);
}

void RichText::ColorLinks(render::Mesh& mesh) const {
    const ui::Color32 c = ui::Color32::From(m_LinkColor);
    const int count = mesh.VertexCount();
    for (const HrefInfo& info : m_HrefInfos) {
        for (int i = std::max(info.startIndex, 0); i <= info.endIndex && i < count; ++i) {
            render::Vertex v = mesh.GetVertex(i);
            // The alpha stays: it is the tint's and the markup's.
            v.color = {c.r, c.g, c.b, v.color.a};
            mesh.SetVertex(i, v);
        }
    }
}

void RichText::PlaceImages(render::Mesh& mesh) {
    if (m_ImagesVertexIndex.empty())
        return;
    const ui::PlacedRect label = ui::Layout::Place(GetGameObject());
    for (size_t k = 0; k < m_ImagesVertexIndex.size(); ++k) {
        const int v = m_ImagesVertexIndex[k];
        ui::Image* image = k < m_ImagesPool.size() ? m_ImagesPool[k].Get() : nullptr;
        if (!image || v >= mesh.VertexCount())
            continue;
        engine::GameObject& object = image->GetGameObject();
        const ui::PlacedRect placed = ui::Layout::Place(object);
        const ui::Vec2 size = placed.valid ? placed.rect.Size() : object.Rect().sizeDelta;
        const ui::Vec3 p = mesh.GetVertex(v).position;
        const engine::GameObject* parent = object.Parent();
        const ui::PlacedRect frame = parent ? ui::Layout::Place(*parent) : ui::PlacedRect{};
        if (label.valid && frame.valid) {
            // The image's lower-left corner on the vertex, whatever the pivots and anchors of
            // the label and the image.
            const ui::Vec2 pivot = object.Rect().pivot;
            const ui::Vec2 target = label.pivotPoint + ui::Vec2{p.x, p.y} +
                                    ui::Vec2{size.x * pivot.x, size.y * pivot.y} - frame.pivotPoint;
            ui::Layout::SetLocalPosition(object, {target.x, target.y, 0});
        } else {
            object.Rect().anchoredPosition = {p.x + size.x / 2, p.y + size.y / 2};
        }
        mesh.SetVertex(v, kHiddenVertex);
        mesh.SetVertex(v - 1, kHiddenVertex);
        mesh.SetVertex(v - 2, kHiddenVertex);
    }
    m_ImagesVertexIndex.clear();
}

void RichText::BuildBoxes(const render::Mesh& mesh) {
    const int count = mesh.VertexCount();
    for (HrefInfo& info : m_HrefInfos) {
        info.boxes.clear();
        if (info.startIndex >= count)
            continue;
        const ui::Vec3 first = mesh.GetVertex(info.startIndex).position;
        ui::Vec2 min{first.x, first.y};
        ui::Vec2 max = min;
        for (int i = info.startIndex; i < info.endIndex && i < count; ++i) {
            const ui::Vec3 p = mesh.GetVertex(i).position;
            if (p.x < min.x) {
                // Left of where the link began on this line: it has wrapped.
                info.boxes.push_back({min.x, min.y, max.x - min.x, max.y - min.y});
                min = max = {p.x, p.y};
                continue;
            }
            min = {std::min(min.x, p.x), std::min(min.y, p.y)};
            max = {std::max(max.x, p.x), std::max(max.y, p.y)};
        }
        info.boxes.push_back({min.x, min.y, max.x - min.x, max.y - min.y});
    }
}

void RichText::OnPointerClick(const ui::PointerEventData& event) {
    ui::Vec2 local;
    // On failure the conversion leaves (0, 0), which is tested like any point.
    ui::Layout::ScreenPointToLocalPointInRectangle(GetGameObject(), event.position,
                                                   event.pressEventCamera.Get(), local);
    for (const HrefInfo& info : m_HrefInfos) {
        for (const ui::Rect& box : info.boxes) {
            if (box.Contains(local)) {
                // Copied: a listener may change the text, which rebuilds the list.
                const std::string name = info.name;
                m_OnHrefClick.Invoke(name);
                engine::Log::Error(name);
                return;
            }
        }
    }
}
