// Precompiled for the test binaries: Qt and GoogleTest (QtTest varies its defines per binary).
#pragma once
#include "pch_qt.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
