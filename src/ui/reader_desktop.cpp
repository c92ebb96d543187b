/*
 * Hands a movie's web page to the desktop's default URL handler.
 */
#include "ui/reader_desktop.h"

#include <QDesktopServices>
#include <QUrl>

void ReaderDesktop::OpenWebPage(const std::u16string& url) {
    QDesktopServices::openUrl(QUrl(QString::fromStdU16String(url)));
}
