#include "dupreview/pairing.h"

namespace bbs {

std::string_view PairingName(Pairing pairing) {
  switch (pairing) {
    case Pairing::kDefault:
      return "default";
    case Pairing::kUsers:
      return "users";
    case Pairing::kWithin:
      return "within";
  }
  return "default";
}

std::optional<Pairing> PairingNamed(std::string_view name) {
  for (Pairing pairing :
       {Pairing::kDefault, Pairing::kUsers, Pairing::kWithin}) {
    if (PairingName(pairing) == name) return pairing;
  }
  return std::nullopt;
}

}  // namespace bbs
