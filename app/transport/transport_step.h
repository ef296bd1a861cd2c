#pragma once

#include "app/program_step.h"

#include <QLoggingCategory>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcTransport)

// The transport handlers' steps, logged on their own category.
template <typename Step> bool transportStep(const char *what, Step &&step)
{
    return programStep(lcTransport, what, std::forward<Step>(step));
}
