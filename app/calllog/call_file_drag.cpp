#include "app/calllog/call_file_drag.h"

#include <QMimeData>
#include <QUrl>

std::unique_ptr<QMimeData> callFileMimeData(const QString &path)
{
    auto data = std::make_unique<QMimeData>();
    // The URL is written percent-encoded from the name's UTF-8, so "»", "µ" and spaces reach
    // the target as the file system spells them.
    data->setUrls({QUrl::fromLocalFile(path)});
    // Set after the URLs, which would otherwise stand in as the text in their URL form.
    data->setText(path);
    return data;
}
