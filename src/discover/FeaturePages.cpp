/*
 * Calls one registration function for each of eight feature areas, in a fixed order, and keeps no
 * state of its own.
 */
#include "FeaturePages.h"

#include "AccountPages.h"
#include "ChatPages.h"
#include "CirclesPages.h"
#include "ContactsPages.h"
#include "DatingPages.h"
#include "PostsPages.h"
#include "ProfilePages.h"
#include "SupplyPages.h"

void registerFeaturePages() {
  registerAccountPages();
  registerChatPages();
  registerCirclesPages();
  registerContactsPages();
  registerDatingPages();
  registerPostsPages();
  registerProfilePages();
  registerSupplyPages();
}
