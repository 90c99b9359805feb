#include "processor/Parameters.h"
#include "processor/VantrelProcessor.h"

#include <gtest/gtest.h>

TEST (Parameters, GainTextRoundTrip)
{
    EXPECT_EQ (gainToText (0.0f), "0 dB");
    EXPECT_EQ (gainFromText ("-6,5 dB"), -6.5f);
    VantrelProcessor p;
    EXPECT_EQ (p.getParameters().size(), 7);
}
