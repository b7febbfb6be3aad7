#pragma once

#include "printing/core/escpos_encoder.h"

namespace lumbrisk {

// Decodes with Qt's image readers (PNG, JPEG, BMP, GIF: the first frame).
class QtThermalImageDecoder : public ThermalImageDecoder {
public:
    ThermalImage decode(std::string_view encoded, std::optional<int> targetWidth) const override;
};

}  // namespace lumbrisk
