/*
 * Lets the named members of a configuration be reached by Field, so that code can loop over fields
 * instead of naming them. Both index operators and the comparison go through one table of member
 * pointers.
 */
#include "configuration.h"

#include <stdexcept>

namespace {
// In the order of Field.
constexpr FieldValue Configuration::*kMembers[] = {
    &Configuration::address,       &Configuration::baud,       &Configuration::parity,
    &Configuration::protocol,      &Configuration::turnMode,   &Configuration::workMode,
    &Configuration::direction,     &Configuration::resolution, &Configuration::gear,
    &Configuration::currentMax,    &Configuration::currentMin, &Configuration::cycle,
    &Configuration::reciprocating, &Configuration::upperLimit, &Configuration::lowerLimit,
    &Configuration::preset,
};
// This catches a missing member but not a swapped one; the order has to be kept by hand.
static_assert(std::size(kMembers) == kConfigFieldCount, "one member per configuration field");

FieldValue Configuration::*member(Field field)
{
    const int i = static_cast<int>(field);
    // Field::Position is 16, equal to the field count, and so is rejected here.
    if (i < 0 || i >= kConfigFieldCount)
        throw std::invalid_argument("the position is no part of the configuration");
    return kMembers[i];
}
} // namespace

FieldValue &Configuration::operator[](Field field)
{
    return this->*member(field);
}

const FieldValue &Configuration::operator[](Field field) const
{
    return this->*member(field);
}

bool Configuration::operator==(const Configuration &other) const
{
    // An empty value equals another empty one but differs from 0.
    for (FieldValue Configuration::*m : kMembers)
        if (this->*m != other.*m)
            return false;
    return true;
}
