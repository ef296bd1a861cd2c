/*
 * Makes and compares upper-case texts, with a quick path for ASCII that needs no temporary string
 * and QString::toUpper() for everything else.
 */
#include "app/calllog/upper_case.h"

#include <algorithm>

namespace {

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

QChar asciiUpper(QChar c)
{
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - (u'a' - u'A')) : c;
}

} // namespace

void upperCaseInto(QString &key, QStringView text)
{
    // One pass over the text, upper-casing into the key's storage until a character is not
    // ASCII.
    if (!key.isDetached() || key.capacity() < text.size())
        key = QString(text.size(), Qt::Uninitialized);
    else
        key.resize(text.size());
    QChar *out = key.data();
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            // Starts again from the whole text, dropping what was written so far, since the result
            // may need another length than the key was given.
            key = text.toString().toUpper();
            return;
        }
        *out++ = asciiUpper(c);
    }
}

bool equalsInUpperCase(QStringView text, QStringView upper)
{
    if (!isAscii(text) || !isAscii(upper))
        return text.toString().toUpper() == upper;
    // The sizes are compared first because std::equal takes its length from the first range alone.
    // Only `text` is folded, so a lower-case letter in `upper` never matches.
    return text.size() == upper.size() &&
           std::equal(text.begin(), text.end(), upper.begin(),
                      [](QChar a, QChar b) { return asciiUpper(a) == b; });
}
