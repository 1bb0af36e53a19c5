/*
 * Recognises special setup checks by id and, for two of them, by failure level and exact wording,
 * so a reworded sentence from the tool no longer matches.
 */
#include "BrumletKit/DoctorCheck.hpp"

namespace BrumletKit {

bool DoctorCheck::awaitsFirstCommand() const {
  return id == u"recording" && level == Level::fail && what.startsWith(u"nothing recorded yet");
}

bool DoctorCheck::runsMissingHelper() const {
  return id == u"binary" && level == Level::fail && what.startsWith(u"the rc file runs ") &&
         what.endsWith(u", which is missing");
}

bool DoctorCheck::aboutRecordings() const {
  return id == u"outputs" || id == u"moved_aside" || id == u"dropped";
}

}  // namespace BrumletKit
