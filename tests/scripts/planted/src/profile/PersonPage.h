/*
 * An empty class, enough for sources that include this header.
 */
#pragma once
class PersonPage {};
