# Looks for pybind11 and the Python headers as QUIVVEL_PYTHON asks, and adds the module when
# they are there.
if(QUIVVEL_PYTHON STREQUAL "AUTO")
    set(quivvel_python_required "")
elseif(QUIVVEL_PYTHON)
    set(quivvel_python_required REQUIRED)
else()
    return()
endif()
# Debian's python3 is the one with the headers, NumPy and pytest; a pyenv python3 earlier on
# the PATH may have none of them.
if(NOT Python_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python_EXECUTABLE /usr/bin/python3)
endif()
set(PYBIND11_FINDPYTHON ON)
find_package(Python 3 ${quivvel_python_required} COMPONENTS Interpreter Development.Module)
find_package(pybind11 CONFIG ${quivvel_python_required})
if(Python_FOUND AND pybind11_FOUND)
    add_subdirectory(python)
else()
    message(STATUS "Python module: off (pybind11-dev and python3-dev not both found)")
endif()
