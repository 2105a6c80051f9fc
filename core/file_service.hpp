#pragma once
// Whole-file reads and atomic whole-file writes. Blocking: callers run these off the main thread.

#include <functional>
#include <string>
#include <string_view>

#include "byte_sink.hpp"
#include "result.hpp"

namespace rq {

// All bytes of the file at `path`.
result<std::string> read_file(const std::string& path);

// Replaces (or creates) the file at `path` with `bytes`. The bytes go to a temporary file in the
// same folder, are flushed to disk and renamed over the target, so the target is either the old
// file or the new one, never a mixture, whatever happens meanwhile. A symlink is followed, so the
// file it points to is replaced and the link stays.
result<unit> write_file_atomic(const std::string& path, std::string_view bytes);

// The same, for output too large to hold twice: `produce` writes the file's bytes into the sink. When
// it fails (or a write fails) the target stays as it was and its error is returned.
using file_producer = std::function<result<unit>(core::byte_sink&)>;
result<unit> write_file_atomic(const std::string& path, const file_producer& produce);

// For writers that fill the file themselves (downloads): a new empty temporary file beside
// `target`, to be finished with `commit_temp_file` or removed with `discard_temp_file`.
result<std::string> create_temp_beside(const std::string& target);
// Gives the temporary file the target's permissions (or the default ones), flushes it and renames
// it over the target.
result<unit> commit_temp_file(const std::string& temp_path, const std::string& target);
void discard_temp_file(const std::string& temp_path);

}  // namespace rq
