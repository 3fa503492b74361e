#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Event.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Task.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Text.h"
#include "text/HrefInfo.h"

// A UI text label with two tags of its own on top of the label's markup:
//  - <a href=NAME>shown text</a>: laid out blue (drawn in linkColor); a tap on it raises
//    onHrefClick with NAME;
//  - <quad name=atlas#sprite size=N width=W/>: an image N × N units over the placeholder the
//    label lays out, taken from a pool of images under the label.
// The label's own text keeps the markup as written; the output text, with links rewritten to
// colour tags, is what gets laid out. Every index counts code points of the output text, four
// mesh vertices each.
class RichText : public ui::Text, public ui::PointerClickHandler {
    ENGINE_COMPONENT(RichText)

public:
    // The click event: listeners bound in the scene are operations of components, which read
    // the link's name through CurrentName() while they run; listeners added in code get it as
    // their argument. Scene listeners run first.
    class HrefClickEvent {
    public:
        using Listener = std::function<void(const std::string&)>;
        using Token = engine::Event<const std::string&>::Token;

        Token AddListener(Listener listener) { return m_listeners.Subscribe(std::move(listener)); }
        void RemoveListener(Token token) { m_listeners.Unsubscribe(token); }
        // Removes the listeners added in code; the scene's stay.
        void RemoveAllListeners() { m_listeners.Clear(); }

        engine::PersistentCalls& PersistentListeners() { return m_calls; }
        const engine::PersistentCalls& PersistentListeners() const { return m_calls; }

        void Invoke(const std::string& name) const;
        // The name the event is being raised with; empty outside an Invoke.
        static const std::string& CurrentName();

    private:
        engine::PersistentCalls m_calls;
        engine::Event<const std::string&> m_listeners;
    };

    HrefClickEvent& GetOnHrefClick() { return m_OnHrefClick; }
    void SetOnHrefClick(HrefClickEvent event) { m_OnHrefClick = std::move(event); }

    // Rebuilds the output text, the links and the inline images, then asks for a mesh pass.
    void SetVerticesDirty() override;
    void OnPointerClick(const ui::PointerEventData& event) override;

    // The label's own text with every inline-image tag counted as four characters.
    int RealLength() const { return m_RealLength; }
    const std::string& OutputText() const { return m_OutputText; }
    const std::vector<HrefInfo>& HrefInfos() const { return m_HrefInfos; }
    const std::vector<engine::Handle<ui::Image>>& ImagesPool() const { return m_ImagesPool; }
    // Placeholder vertices waiting for the next mesh pass.
    const std::vector<int>& ImagesVertexIndex() const { return m_ImagesVertexIndex; }

    void Reflect(engine::FieldVisitor& v) override {
        ui::Text::Reflect(v);
        v.Field("imagesPool", m_ImagesPool);
        v.Field("onHrefClick", m_OnHrefClick.PersistentListeners());
        v.Field("linkColor", m_LinkColor);
    }

protected:
    // The label's text with links rewritten; refills the link list. The result lives in a buffer
    // shared by every label and is valid until the next call.
    const std::string& GetOutputText();
    void UpdateQuadImage();
    void OnPopulateMesh(render::Mesh& mesh) override;

private:
    void SetImageAnimationActive(ui::Image& image, const std::string& atlasname,
                                 const std::string& name, bool active);
    engine::Task LoadSprite(engine::Handle<ui::Image> image, std::string atlasname,
                            std::vector<std::string> spritenames);
    void FillPool();
    ui::Image& PoolImage(size_t needed);
    void PlaceImages(render::Mesh& mesh);
    void BuildBoxes(const render::Mesh& mesh);
    void ColorLinks(render::Mesh& mesh) const;

    std::vector<engine::Handle<ui::Image>> m_ImagesPool;
    std::vector<int> m_ImagesVertexIndex;
    const int m_EmojiCharSize = 4;
    int m_RealLength = 0;
    int m_textLength = 0;  // of the label's own text, in code points
    std::string m_OutputText;
    std::vector<HrefInfo> m_HrefInfos;
    HrefClickEvent m_OnHrefClick;
    // What the links' blue is drawn as: the markup stays blue, the panel a link sits on decides
    // which blue can be read on it.
    ui::Color m_LinkColor{0, 0, 1, 1};
};
