#include "CascadeGLibLog.h"

#include "output_streams.h"

#include <glib.h>
#include <mutex>

namespace {

GLogWriterOutput writeToStreams(
    GLogLevelFlags level, const GLogField* fields, gsize count, gpointer)
{
    const char* domain = nullptr;
    for (gsize i = 0; i < count; ++i) {
        if (g_strcmp0(fields[i].key, "GLIB_DOMAIN") == 0)
            domain = static_cast<const char*>(fields[i].value);
    }
    if (g_log_writer_default_would_drop(level, domain))
        return G_LOG_WRITER_HANDLED;
    gchar* text = g_log_writer_format_fields(level, fields, count, FALSE);
    const bool bProblem = level
        & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE);
    OutputStreams::standard().print(
        bProblem ? StandardStream::Error : StandardStream::Output, "%s\n", text);
    g_free(text);
    return G_LOG_WRITER_HANDLED;
}

} // namespace

void CascadeRouteGLibLog()
{
    static std::once_flag routed;
    std::call_once(routed, [] {
        g_log_set_writer_func(writeToStreams, nullptr, nullptr);
        g_set_print_handler([](const gchar* text) {
            OutputStreams::standard().write(StandardStream::Output, text);
        });
        g_set_printerr_handler([](const gchar* text) {
            OutputStreams::standard().write(StandardStream::Error, text);
        });
    });
}
