#include <editor/model/MessageCenter.h>

#include <gtest/gtest.h>
