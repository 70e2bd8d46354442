"""Builds the wheel of the Python package vctool: the pure-Python modules of
python/vctool/, the preview page maker vctool.preview (preview/) and the
extension vctool._vctool, which CMake builds as it
does for the tree (the target vctool_python), for the Python that runs
this. The version is the project's, from CMakeLists.txt."""
import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(vctool VERSION ([0-9.]+)", f.read()).group(1)


class CMakeExtension(build_ext):
    def build_extension(self, ext):
        tree = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        subprocess.check_call(["cmake", "-S", ROOT, "-B", tree, "-DCMAKE_BUILD_TYPE=Release", "-DVCTOOL_TESTS=OFF",
                               "-DVCTOOL_BENCH=OFF", "-DVCTOOL_PYTHON_EXECUTABLE=" + sys.executable])
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.check_call(["cmake", "--build", tree, "--target", "vctool_python", "-j", jobs])
        built = glob.glob(os.path.join(tree, "python", "vctool", "_vctool*.so"))
        if len(built) != 1:
            sys.exit(f"CMake built {built or 'no extension'} in {tree}/python/vctool")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    version=project_version(),
    packages=["vctool", "vctool.preview"],
    package_dir={"vctool": "python/vctool", "vctool.preview": "preview"},
    package_data={"vctool": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("vctool._vctool", sources=[])],
    cmdclass={"build_ext": CMakeExtension},
    # Out of the way of the CMake build folders.
    options={"build": {"build_base": "build-wheel"}, "egg_info": {"egg_base": "build-wheel"}},
    zip_safe=False,
)
