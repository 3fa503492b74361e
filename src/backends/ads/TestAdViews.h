#pragma once

// What a simulated ad looks like on screen. Supported: a full-screen ad over everything, with its
// network, kind and ad unit, a line of text the SDK updates (a rewarded ad's countdown) and a
// close button, which the back action clicks too; a banner bar along the bottom edge. Both are
// scene objects of their own, made when shown and destroyed when dismissed (or with the scene).
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace simads {

class TestAdView {
public:
    // `onClose` runs when the close button is clicked.
    TestAdView(const std::string& title, const std::string& detail, std::function<void()> onClose);
    ~TestAdView();
    TestAdView(const TestAdView&) = delete;
    TestAdView& operator=(const TestAdView&) = delete;

    void SetStatus(const std::string& text);
    // The root object's path, for scripts that tap its close button ("<path>/Close").
    std::string Path() const;

private:
    engine::Handle<engine::GameObject> m_root;
};

class TestBannerView {
public:
    explicit TestBannerView(const std::string& text);
    ~TestBannerView();
    TestBannerView(const TestBannerView&) = delete;
    TestBannerView& operator=(const TestBannerView&) = delete;

    // The bar's object path; empty once it is gone.
    std::string BarPath() const;

private:
    engine::Handle<engine::GameObject> m_root;
};

}  // namespace simads
