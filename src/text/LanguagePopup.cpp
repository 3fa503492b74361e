/*
 * Lets the user pick one of two languages and shows the choice with a pair of checkmarks. Each
 * language button plays the click, sets the current language, then moves the marks itself;
 * enabling the popup only reads the language and changes nothing but the marks.
 */
#include "text/LanguagePopup.h"

#include "core/Core.h"
#include "platform/localization/Localization.h"
#include "screens/SoundsManager.h"
#include "screens/WindowsManager.h"

ENGINE_REGISTER_COMPONENT(LanguagePopup);

void LanguagePopup::OnEnable() {
    const std::string& language = localization::Localization::CurrentLanguage();
    if (language.empty())
        return;
    // Any language other than these two leaves both marks as they were.
    if (language == "Russian") {
        UpdateCheckmarks(false);
    } else if (language == "English") {
        UpdateCheckmarks(true);
    }
}

void LanguagePopup::OnEnLangButtonClick() {
    Core::Instance()->SoundsManager()->PlayClick();
    localization::Localization::SetCurrentLanguage("English");
    UpdateCheckmarks(true);
}

void LanguagePopup::OnRuLangButtonClick() {
    Core::Instance()->SoundsManager()->PlayClick();
    localization::Localization::SetCurrentLanguage("Russian");
    UpdateCheckmarks(false);
}

void LanguagePopup::OnCloseEvent() {
    BasePopup::OnCloseEvent();
    Core::Instance()->WindowsManager()->HideLanguagePopup();
}

void LanguagePopup::UpdateCheckmarks(bool isEnglish) {
    // Each mark is tested on its own, so a missing one doesn't stop the other from being updated.
    if (engine::GameObject* mark = englishCheckmark.Get())
        mark->SetActive(isEnglish);
    if (engine::GameObject* mark = russianCheckmark.Get())
        mark->SetActive(!isEnglish);
}
