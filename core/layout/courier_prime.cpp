#include "layout/courier_prime.hpp"

#include "incbin.hpp"

// From the interface's @fontsource/courier-prime package (paths from CMake).
RQ_INCBIN(rq_courier_prime_latin, REELQUILL_COURIER_PRIME_LATIN)
RQ_INCBIN(rq_courier_prime_latin_ext, REELQUILL_COURIER_PRIME_LATIN_EXT)

namespace rq::core {

std::string_view courier_prime_woff(courier_prime_part part) {
    if (part == courier_prime_part::latin)
        return {rq_courier_prime_latin, static_cast<size_t>(rq_courier_prime_latin_end - rq_courier_prime_latin)};
    return {rq_courier_prime_latin_ext,
            static_cast<size_t>(rq_courier_prime_latin_ext_end - rq_courier_prime_latin_ext)};
}

}  // namespace rq::core
