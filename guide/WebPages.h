#pragma once
// The two web pages the guide opens in the browser: product registration and
// the keyboard-layout help article. Their hosts are settings (WebHosts.ini
// beside the flag files); with a host unset the page is empty and nothing is
// opened. The opening goes through a seam that tests replace.

#include <QUrl>

#include <functional>

namespace quill::guide {

QUrl registrationPage();
QUrl keyboardHelpPage();

using UrlOpener = std::function<bool(const QUrl &)>;
void setUrlOpener(UrlOpener opener); // empty restores the desktop's browser
bool openWebPage(const QUrl &url);

} // namespace quill::guide
