#include "processor/StateFormat.h"

namespace StateFormat
{
    bool decodeStateBlock (const juce::String& text, juce::MemoryBlock& result)
    {
        const auto trimmed = text.trim();
        const int dot = trimmed.indexOfChar ('.');

        if (dot < 1 || dot > 10)
            return false;

        const auto count = trimmed.substring (0, dot);

        if (! count.containsOnly ("0123456789"))
            return false;

        // Each character after the full stop carries six bits.
        const auto maxBytes = ((juce::int64) (trimmed.length() - dot - 1) * 6) / 8;

        if (count.getLargeIntValue() > maxBytes)
            return false;

        juce::MemoryBlock decoded;

        if (! decoded.fromBase64Encoding (trimmed))
            return false;

        result = std::move (decoded);
        return true;
    }
}
