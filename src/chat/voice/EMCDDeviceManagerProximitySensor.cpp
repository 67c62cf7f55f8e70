/*
 * Switches the proximity sensor on and off and passes its changes to the delegate; without a
 * sensor both switches return false, and switching off also clears the near state.
 */
#include "EMCDDeviceManager.h"
#include "SystemSounds.h"

bool EMCDDeviceManager::enableProximitySensor() {
  if (!isSupportProximitySensor_) return false;
  ProximitySensor::setMonitoringEnabled(true);
  return true;
}

bool EMCDDeviceManager::disableProximitySensor() {
  if (!isSupportProximitySensor_) return false;
  ProximitySensor::setMonitoringEnabled(false);
  isCloseToUser_ = false;
  return true;
}

void EMCDDeviceManager::sensorStateChanged() {
  isCloseToUser_ = ProximitySensor::proximityState();
  if (delegate_) delegate_->proximitySensorChanged(isCloseToUser_);
}
