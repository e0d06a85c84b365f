#pragma once
#include "platform/registry.h"

namespace platform {

class PosixRegistry : public Registry {
public:
    Status query(const std::string&, const std::string&, std::uint32_t, Value&) override { return Status::NoKey; }
};

} // namespace platform
