// The portable tests' entry: the labels they use measure their text, which
// needs the user-interface backend to be ready, and the forms they read need
// the library's classes registered; Initialize does both.
#include <gtest/gtest.h>

#include "vcl/Forms.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    Application->Initialize(argc, argv);
    return RUN_ALL_TESTS();
}
