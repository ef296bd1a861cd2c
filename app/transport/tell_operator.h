#pragma once

#include "app/calllog/call_log_message.h"

#include <vector>

struct TransportContext;

// Says to the operator what the transport must not leave unsaid: through the context's asker,
// or, where it has none, in a message box over the panel's window, answered before it returns.
void tellOperator(const TransportContext &context, const CallLogMessage &message);
// Each in turn.
void tellOperator(const TransportContext &context, const std::vector<CallLogMessage> &messages);

// The transport's notice: Ondavox's title and one OK button.
CallLogMessage transportNotice(const QString &text,
                               QMessageBox::Icon icon = QMessageBox::Information);
