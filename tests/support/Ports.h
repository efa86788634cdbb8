#pragma once

namespace crivex::test {

// A free TCP port on 127.0.0.1, where nothing listens (bound once and released).
int freePort();

} // namespace crivex::test
