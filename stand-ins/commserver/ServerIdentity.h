#pragma once

namespace commserver {

// How the stand-in server names itself to its clients and to the program that hosts it.
namespace ServerIdentity {

constexpr const char *Name = "Vidirud3";
constexpr const char *Version = "3.2.0.1";

} // namespace ServerIdentity

} // namespace commserver
