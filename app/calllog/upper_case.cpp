#include "app/calllog/upper_case.h"

#include "app/calllog/reused_text.h"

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
    if (!isAscii(text)) {
        key = text.toString().toUpper();
        return;
    }
    assignText(key, text);
    std::transform(key.begin(), key.end(), key.begin(), asciiUpper);
}

bool equalsInUpperCase(QStringView text, QStringView upper)
{
    if (!isAscii(text) || !isAscii(upper))
        return text.toString().toUpper() == upper;
    return text.size() == upper.size() &&
           std::equal(text.begin(), text.end(), upper.begin(),
                      [](QChar a, QChar b) { return asciiUpper(a) == b; });
}
