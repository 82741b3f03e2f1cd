#pragma once
// CrashReporter: the crash-reporting service. There is no such service on this platform:
// the stand-in records every exception report as one line (category, message, stack) in a
// file that tests and developers read. The file is MOVRA_CRASH_REPORT_FILE when set, else
// the path given to SetRecordPath; with neither, reports are counted but not written.
#include <string>

namespace Platform::CrashReporter
{
// Starts the service with an application identifier. An empty identifier leaves the
// service off; a second initialisation only logs. Answers whether the service is on.
bool Init(const std::string& appId);
// The fixed set-up of the exception capture; only meaningful once the service is on.
void ConfigureExceptionCapture();
// One exception report. Ignored while the service is off.
void ReportException(const std::string& category, const std::string& message, const std::string& stack);

bool IsEnabled();
bool IsCaptureConfigured();
int ReportCount();
void SetRecordPath(const std::string& path);
std::string RecordPath();
// Back to the state before Init (tests).
void Reset();
} // namespace Platform::CrashReporter
