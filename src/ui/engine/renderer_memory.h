#pragma once
// The renderer the movie engine settles on is the same for every movie on one
// machine, and finding it costs each engine its tries: where no GPU answers,
// every engine would try WebGL twice and fail before drawing on a canvas. The
// first engine's choice is remembered in the reader's cache
// ($XDG_CACHE_HOME/magazine-player/renderer) and later engines, in this start
// and the next ones, try it first. What decides it (the Qt and web engine
// versions, the display platform, the web engine's switches, the GPUs and the
// installed libraries) is kept beside it, and the memory is forgotten when any
// of it changes. An engine whose remembered renderer fails still tries the
// others, and the one it then uses is remembered instead.

#include <QString>

namespace renderer_memory {

// The renderer to try first; empty when none is remembered for this machine
// as it is now.
QString Preferred();

// The renderer an engine reported using ("canvas", "webgl", "wgpu-webgl", ...).
void Learned(const QString& renderer);

// Forgets what was read of the cache, which is read again when next asked
// (tests point the cache elsewhere).
void ReadAgain();

// The renderer an engine's log line reports it uses, or empty.
QString ReportedIn(const QString& logLine);

}  // namespace renderer_memory
