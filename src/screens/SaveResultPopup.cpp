/*
 * Maps a save status to a phrase, an English fallback, a sprite and a colour, then applies them to
 * whichever of the mark, accent and text widgets are set. Closing runs the base close step and
 * then asks the windows manager to hide the popup.
 */
#include "screens/SaveResultPopup.h"

#include "core/Core.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/localization/Localization.h"
#include "screens/WindowsManager.h"

ENGINE_REGISTER_COMPONENT(SaveResultPopup);

void SaveResultPopup::OnCloseEvent() {
    BasePopup::OnCloseEvent();
    Core::Instance()->WindowsManager()->HideSaveResultPopup();
}

void SaveResultPopup::SetSavingResultText(SaveStatus status) {
    const char* phrase = nullptr;
    const char* fallback = nullptr;
    const std::string* sprite = nullptr;
    ui::Color color;
    switch (status) {
        case SaveStatus::Successful:
            phrase = "save_succ";
            fallback = "The add-on has been saved.";
            sprite = &successSprite;
            color = successColor;
            break;
        case SaveStatus::Unsuccessful:
            phrase = "save_unsucc";
            fallback = "The add-on could not be saved.";
            sprite = &failureSprite;
            color = failureColor;
            break;
        default:
            // Leaves before any widget is touched, so below this point the phrase, fallback and
            // sprite pointers are non-null.
            return;
    }
    if (resultMark) {
        resultMark->SetSpritePath(*sprite);
        resultMark->SetColor(color);
    }
    if (resultAccent)
        resultAccent->SetColor(color);
    // The text comes last, so a missing label still leaves the mark and accent updated.
    if (!resultText)
        return;
    // Without a translation an English text stands in: keeping the last one could show the
    // opposite outcome.
    auto translation = localization::Localization::GetTranslation(phrase);
    resultText->SetText(translation ? translation->text : fallback);
}
