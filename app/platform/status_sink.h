// Where the application core's progress and result texts go. The main
// window installs its status-bar message routine; without one the texts
// are dropped.
#ifndef DOMORA2_PLATFORM_STATUS_SINK_H
#define DOMORA2_PLATFORM_STATUS_SINK_H

#include <QString>
#include <functional>

namespace Plt {

using StatusMessageSink = std::function<void(const QString& text)>;

void SetStatusMessageSink(StatusMessageSink sink);
// Passes the text to the installed sink.
void ShowStatusMessage(const QString& text);

}  // namespace Plt

#endif
