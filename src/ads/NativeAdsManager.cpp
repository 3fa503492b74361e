/*
 * Loads a native ad and lays its parts out on a scene panel. RequestNativeAd subscribes to the
 * loader, whose events are queued to the main thread. A loaded ad is stored and the panel shown at
 * once, but its contents are filled in by the next OnUpdate through the unifiedNativeAdLoaded
 * flag. A failed load hides the panel if an earlier ad had made it ready.
 */
#include "ads/NativeAdsManager.h"

#include <cmath>

#include "ads/AdsManager.h"
#include "core/Core.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/TextMeshLabel.h"

ENGINE_REGISTER_COMPONENT(NativeAdsManager);

namespace {

// Elements not assigned in the scene are empty handles and are passed over.
void SetActive(const engine::Handle<engine::GameObject>& object, bool active) {
    if (object)
        object->SetActive(active);
}

void SetLabel(engine::GameObject& object, const std::string& text) {
    if (auto* label = object.GetComponent<ui::TextMeshLabel>())
        label->SetText(text);
}

void SetTexture(engine::GameObject& object, std::shared_ptr<render::Texture> texture) {
    if (auto* image = object.GetComponent<ui::RawImage>())
        image->SetTexture(std::move(texture));
}

// A refused registration is only logged; the element keeps the content it was given.
void CheckRegistration(bool accepted, const char* registration) {
    if (!accepted)
        engine::Log::Info(std::string(registration) + " Unsuccessfull");
}

}  // namespace

void NativeAdsManager::RequestNativeAd() {
    // Stays empty if the Core, its ads manager or the keys are not there yet. The request is made
    // all the same.
    std::string adUnit;
    if (Core* core = Core::Instance();
        core && core->AdsManager() && core->AdsManager()->AdmobConfigModel())
        adUnit = core->AdsManager()->AdmobConfigModel()->NativeAdId;
    if (adLoader) {
        // Detached before the loader is replaced, so that events the old one raises afterwards no
        // longer reach this panel.
        adLoader->OnUnifiedNativeAdLoaded.Unsubscribe(m_loadedToken);
        adLoader->OnAdFailedToLoad.Unsubscribe(m_failedToken);
    }
    adLoader = admob::CurrentSdk()->BuildAdLoader(adUnit, admob::NativeAdType::Unified);
    // The SDK raises these on its own thread; the panel is changed on the main thread only.
    engine::Handle<NativeAdsManager> self(this);
    m_loadedToken = adLoader->OnUnifiedNativeAdLoaded.Subscribe(
        [self](std::shared_ptr<admob::UnifiedNativeAd> ad) {
            // The inner lambda is mutable because it moves the captured ad on to the handler.
            admob::ExecuteInUpdate([self, ad = std::move(ad)]() mutable {
                if (self)
                    self->HandleUnifiedNativeAdLoaded(std::move(ad));
            });
        });
    m_failedToken = adLoader->OnAdFailedToLoad.Subscribe([self](const admob::AdError&) {
        admob::ExecuteInUpdate([self] {
            if (self)
                self->HandleNativeAdFailedToLoad();
        });
    });
    adLoader->LoadAd(admob::AdRequest{});
}

void NativeAdsManager::HandleUnifiedNativeAdLoaded(std::shared_ptr<admob::UnifiedNativeAd> ad) {
    nativeAd = std::move(ad);
    unifiedNativeAdLoaded = true;
    // Must be set before the next call, which does nothing while the panel isn't ready.
    nativeAdPanelReady = true;
    EnableDisableNativeAd(true);
}

void NativeAdsManager::HandleNativeAdFailedToLoad() {
    // Hidden before the flag is cleared, since the other order would leave the panel showing. A
    // failure before any ad has loaded leaves the panel as the scene set it.
    EnableDisableNativeAd(false);
    nativeAdPanelReady = false;
}

void NativeAdsManager::EnableDisableNativeAd(bool enabled) {
    if (nativeAdPanelReady)
        SetActive(nativeAdPanel, enabled);
}

void NativeAdsManager::ResetState() {
    // FillPanel hides the parts an ad lacks but doesn't show them again. Without this step, an
    // element hidden for one ad would stay hidden for the next.
    for (auto* element : {&appIcon, &headlines, &store, &bodyText, &starRating, &bigImage,
                          &buttonText, &buttonBack}) {
        if (*element && !(*element)->IsActiveSelf())
            (*element)->SetActive(true);
    }
}

void NativeAdsManager::OnUpdate() {
    if (!unifiedNativeAdLoaded)
        return;
    // Cleared first, so each load fills the panel once. If two ads arrive between updates, only
    // the later one is shown.
    unifiedNativeAdLoaded = false;
    ResetState();
    if (nativeAd)
        FillPanel(*nativeAd);
}

// Works part by part: a part the ad has is put into its element, and for most parts that element
// is registered with the ad; a part it lacks has its element hidden.
void NativeAdsManager::FillPanel(admob::UnifiedNativeAd& ad) {
    if (auto icon = ad.GetIconTexture()) {
        if (appIcon) {
            SetTexture(*appIcon, icon);
            CheckRegistration(ad.RegisterIconImageGameObject(*appIcon),
                              "RegisterIconImageGameObject");
        }
    } else {
        SetActive(appIcon, false);
    }

    if (auto headline = ad.GetHeadlineText()) {
        if (headlines) {
            SetLabel(*headlines, *headline);
            CheckRegistration(ad.RegisterHeadlineTextGameObject(*headlines),
                              "RegisterHeadlineTextGameObject");
        }
    } else {
        SetActive(headlines, false);
    }

    if (auto storeName = ad.GetStore()) {
        if (store) {
            SetLabel(*store, *storeName);
            CheckRegistration(ad.RegisterStoreGameObject(*store), "RegisterStoreGameObject");
        }
    } else {
        SetActive(store, false);
    }

    if (auto body = ad.GetBodyText()) {
        if (bodyText) {
            SetLabel(*bodyText, *body);
            CheckRegistration(ad.RegisterBodyTextGameObject(*bodyText),
                              "RegisterBodyTextGameObject");
        }
    } else {
        SetActive(bodyText, false);
    }

    // NaN fails the comparison, so it counts as no rating.
    double rating = ad.GetStarRating();
    // A rating of 4.5 fills 0.9 of the coloured stars. A negative one, or an unassigned
    // starRating, takes the else branch.
    if (rating >= 0 && starRating) {
        if (coloredStarsRoot) {
            if (auto* stars = coloredStarsRoot->GetComponent<ui::Image>())
                stars->SetFillAmount(static_cast<float>(rating) / 5);
        }
    } else {
        SetActive(starRating, false);
        // The store label goes along with the stars, even if a store name was set just above.
        SetActive(store, false);
    }

    auto images = ad.GetImageTextures();
    // Only the first image is used, and unlike the icon it isn't registered with the ad.
    if (!images.empty()) {
        if (bigImage)
            SetTexture(*bigImage, images.front());
    } else {
        SetActive(bigImage, false);
    }

    if (auto callToAction = ad.GetCallToActionText()) {
        if (buttonText) {
            SetLabel(*buttonText, *callToAction);
            CheckRegistration(ad.RegisterCallToActionGameObject(*buttonText),
                              "RegisterCallToActionGameObject");
        }
    } else {
        // The label and its background form one button, so they are hidden together. Only the
        // label is registered for the call to action.
        SetActive(buttonText, false);
        SetActive(buttonBack, false);
    }
}
