#include "sim/sim_text.h"

#include "words/catalogue.h"

namespace ht2207k::sim {

std::string said(const char* pattern, std::initializer_list<std::string> values) {
    return words::fill(words::tr(pattern), values);
}

std::string counted(long n, const char* one, const char* many) {
    return words::fill(words::trn(one, many, static_cast<unsigned long>(n < 0 ? -n : n)),
                       {std::to_string(n)});
}

} // namespace ht2207k::sim
