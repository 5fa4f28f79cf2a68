#pragma once

// Builds one visitor for std::visit from several lambdas, one per alternative.

namespace horavanta {

template<typename... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};
template<typename... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

}
