#pragma once

#include "support/ScopedEnvironment.h"

#include <juce_core/juce_core.h>

namespace testsupport
{
    /** The fixture editors' record of their lives, in a temporary file that they append a line to
        when one opens ("open") and when one closes ("close processor-alive", or "close
        processor-gone" when its processor was deleted first). */
    class FixtureEditorLog
    {
    public:
        juce::StringArray lines() const
        {
            juce::StringArray result;
            result.addLines (file.getFile().loadFileAsString());
            result.removeEmptyStrings();
            return result;
        }

        int count (const juce::String& line) const
        {
            int n = 0;

            for (const auto& l : lines())
                n += l == line ? 1 : 0;

            return n;
        }

        /** Fixture editors that exist now (a host's check for an editor makes and drops one too). */
        int stillOpen() const { return count ("open") - count ("close processor-alive") - count ("close processor-gone"); }

    private:
        juce::TemporaryFile file { ".log" };
        ScopedEnvironment variable { "VANTREL_FIXTURE_EDITOR_LOG", file.getFile().getFullPathName().toStdString() };
    };
}
