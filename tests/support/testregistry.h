// Lets every tst_*.cpp of a folder register its QObject test class, so one
// executable per folder runs them all (see testmain.cpp).
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace KelmarTest {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

std::vector<TestFactory> &registeredTests();

struct Registrar {
    explicit Registrar(TestFactory factory) { registeredTests().push_back(std::move(factory)); }
};

} // namespace KelmarTest

#define TALMERO_TEST(Class)                                                                         \
    static const KelmarTest::Registrar kelmarRegistrar_##Class{                                    \
        [] { return std::unique_ptr<QObject>(new Class); }};
