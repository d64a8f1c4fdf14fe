// The program's embedded data: decimal values, each followed by a comma,
// read one after the other from the start.
#include "screen/core/runtime.h"
#include "screen/core/text_scan.h"

#include <cmath>

namespace screen {

void read_data(int16_t& value)
{
    operation([&](Runtime& rt) {
        const std::string_view data = rt.program().data;
        if (rt.data_position >= data.size()) {
            raise_error(kOutOfData);
            return;
        }
        size_t end = data.find(',', rt.data_position);
        if (end == std::string_view::npos)
            end = data.size();
        const std::string_view item = data.substr(rt.data_position, end - rt.data_position);
        rt.data_position = end < data.size() ? end + 1 : end;

        const std::string packed = without_blanks(item);
        if (scan_number(packed).length != packed.size()) {
            raise_error(kSyntaxError);
            return;
        }
        // An empty item reads as 0. Default rounding sends halves to even.
        const double whole = std::nearbyint(val(packed));
        if (!(whole >= -32768.0 && whole <= 32767.0)) {
            raise_error(kOverflow);
            return;
        }
        value = int16_t(whole);
    });
}

} // namespace screen
