target_sources(ondavox_platform PRIVATE
    joystick/joystick_port.h
    joystick/joystick_port.cpp
    joystick/simulated_joystick.h
    joystick/simulated_joystick.cpp
)
