#pragma once
// Where a cloud request goes. Values put into a path are encoded as exactly
// one segment, so an id or a code can never reach another endpoint; bearer
// tokens travel only over TLS (plain http is kept for loopback test services).

#include <string>
#include <string_view>

#include "core/error.h"
#include "core/net/endpoints.h"

namespace launcher_core {

// The configured cloud address followed directly by the path, or
// CloudNotConfigured when no address is configured.
Result<std::string> cloud_address(const Endpoints& endpoints, std::string_view path);

// `prefix` + "/" + the value as one percent-encoded segment. A value of only
// full stops is encoded whole, since a client would otherwise fold "." and
// ".." into the path; an empty value is Data "unsafe path segment: ".
Result<std::string> cloud_path(std::string_view prefix, std::string_view value);

// The creator's own endpoints: "/api/creator" itself and everything below it.
bool is_creator_path(std::string_view path);

// An https address, or an http one to the loopback host.
bool may_carry_bearer(std::string_view url);

// The cloud address followed by the path for a request that carries a
// credential (a bearer token or a creator key): CloudNotConfigured without an
// address, and Network when the credential would travel in the clear to
// another host. Nothing is sent in either case.
Result<std::string> credential_cloud_address(const Endpoints& endpoints, std::string_view path);

}  // namespace launcher_core
