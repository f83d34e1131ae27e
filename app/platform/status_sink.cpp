/*
 * Keeps one process-wide callable, built on first use, that setting replaces and each text is
 * passed to.
 */
#include "platform/status_sink.h"

#include <utility>

namespace Plt {
namespace {
StatusMessageSink& Sink() {
    static StatusMessageSink sink;
    return sink;
}
}  // namespace

void SetStatusMessageSink(StatusMessageSink sink) { Sink() = std::move(sink); }

void ShowStatusMessage(const QString& text) {
    if (Sink()) Sink()(text);
}

}  // namespace Plt
