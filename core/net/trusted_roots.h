#pragma once
// The root certificates TLS connections are verified against. Reading a
// bundle of roots costs more CPU time than a resumed handshake, so each
// source is read once per process and its one store serves every connection
// of every client, on any thread.

#include <cstdint>
#include <string>

#include "core/error.h"

struct x509_store_st;

namespace launcher_core {

// The store of the roots in a PEM bundle, or of the system's store (the
// bundle and folder the transfer library was built to use) for an empty
// name. Read on first use and kept until the process ends. A source that
// yields no root at all is Network.
Result<x509_store_st*> trusted_roots(const std::string& bundle);

// How many stores this process has read from their sources.
std::uint64_t trusted_roots_reads();

}  // namespace launcher_core
