#pragma once

// The recorder control's class identifier as its type library publishes it for coclass
// Tapevine: the module's class factory answers to it, and a container creates the control by
// it. Like the dispatch identifiers, a fixed contract between the two deliverables.
namespace Tapevine {

inline constexpr char ClassIdText[] = "{FF7B37E0-9BCD-11CF-9820-00400519B8D3}";

} // namespace Tapevine
