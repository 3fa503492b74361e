/*
 * Turns a save status into a phrase key with an English fallback and writes the translation or
 * that fallback to the label. Closing runs the base popup's close step first, then has the window
 * manager hide the popup.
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
    switch (status) {
        case SaveStatus::Successful:
            phrase = "save_succ";
            fallback = "The add-on has been saved.";
            break;
        case SaveStatus::Unsuccessful:
            phrase = "save_unsucc";
            fallback = "The add-on could not be saved.";
            break;
        default:
            return;
    }
    // The label handle may be empty; testing it here means no phrase is looked up when there is
    // nowhere to write it.
    if (!resultText)
        return;
    // Without a translation an English text stands in: keeping the last one could show the
    // opposite outcome.
    auto translation = localization::Localization::GetTranslation(phrase);
    resultText->SetText(translation ? translation->text : fallback);
}
