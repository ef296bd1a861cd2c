/*
 * Hands transport messages to the operator in list order, picking the asker afresh from the
 * context for each one.
 */
#include "app/transport/tell_operator.h"

#include "app/transport/transport_context.h"
#include "app/transport/transport_panel.h"

void tellOperator(const TransportContext &context, const CallLogMessage &message)
{
    // The panel may be null too; messageBoxAsker is then given a null window.
    const CallLogAsker ask =
        context.ask ? context.ask
                    : messageBoxAsker(context.panel ? context.panel->window() : nullptr);
    ask(message);
}

void tellOperator(const TransportContext &context, const std::vector<CallLogMessage> &messages)
{
    // An empty list asks nothing, so Transport::stop passes its notices even when no recording
    // ended.
    for (const CallLogMessage &message : messages)
        tellOperator(context, message);
}

CallLogMessage transportNotice(const QString &text, QMessageBox::Icon icon)
{
    return CallLogMessage{icon, QStringLiteral("Ondavox"), text, QMessageBox::Ok, QMessageBox::Ok};
}
