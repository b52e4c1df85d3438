#pragma once

#include <QUrl>

// The web pages the screens may open: the services' key, price and help pages and the local
// server's documentation. Anything else, whatever put it into a link, is refused.
namespace Links {
// The local server's documentation page.
QUrl localServerPage();
// Whether the address is one of those pages: https, one of the fixed hosts, nothing more.
bool allowed(const QUrl& url);
// Opens an allowed address in the default browser; false when it was refused or not opened.
bool open(const QUrl& url);
} // namespace Links
