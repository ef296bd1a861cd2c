#pragma once

#include "platform/ole/hresult.h"

#include <QString>

#include <stdexcept>

// An automation call that ended with an error: the HRESULT and the description the callee
// gave. Thrown within one side of the module boundary only; across it the code and text
// travel as exception information.
class AutomationError : public std::runtime_error
{
public:
    AutomationError(HRESULT code, const QString &description)
        : std::runtime_error(description.toStdString()), m_code(code), m_description(description)
    {
    }

    HRESULT code() const { return m_code; }
    const QString &description() const { return m_description; }

private:
    HRESULT m_code;
    QString m_description;
};
