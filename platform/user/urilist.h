// text/uri-list, the form desktop programs drag files in: reading a list
// into host paths, and writing host paths as one. Free of handles and of
// the drive map, so that a fuzzer can drive the reader.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api.h"

namespace plat::urilist {

// The host paths of the list's file URIs, in list order. A URI is left out
// when it is not a file URI, names another machine (only an empty host,
// "localhost" or `local_host` is this one), or holds an escaped NUL or "/"
// or a path that is not absolute. Lines are ended by CR LF or LF; lines
// starting with "#" are comments. nullopt when the list is not UTF-8: a
// source that sends that speaks no text/uri-list at all.
TAMROD_API std::optional<std::vector<std::string>> Read(std::string_view list, std::string_view local_host);

// "file://" URIs of host paths, each followed by CR LF; every byte outside
// RFC 3986's unreserved characters and "/" is percent-encoded.
TAMROD_API std::string Write(const std::vector<std::string>& host_paths);

}  // namespace plat::urilist
